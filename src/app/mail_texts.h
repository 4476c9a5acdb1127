// The texts the reading functions show in their message windows, and the answers to a
// change that could not be made: every confirmation is shown only when the change was made.
#pragma once

namespace app::texts {

inline constexpr const char* kReceived = " This message has been marked as received.";
inline constexpr const char* kDeleted = " This message has been marked as deleted.";
inline constexpr const char* kRecalled = " This message has been recalled.";
inline constexpr const char* kEdited = " This message has been marked as edited.";
inline constexpr const char* kReRead = " This message has been marked as re-read.";
inline constexpr const char* kMarkedDeleted = "This message is marked as deleted.";

// Another copy held the record's lock: nothing was changed.
inline constexpr const char* kInUse = " This message is in use at another station: not changed.";
// The message's live record was deleted or packed away after the list was made.
inline constexpr const char* kGone = " This message no longer exists.";
// The addressee read the message while it was being edited.
inline constexpr const char* kReadMeanwhile = " This message has been read: it cannot be edited.";
// The answered message's sender has no user record any more.
inline constexpr const char* kNoAddressee = " The sender is no longer a user: no response.";

inline constexpr const char* kNoNewMail = "  sorry, you have no new mail to read.";
inline constexpr const char* kNoMailToRead = " sorry, you have no mail to read.";
inline constexpr const char* kNothingToReadAll = "there is no mail to read";
inline constexpr const char* kNoMailToPrint = "  sorry, you have no mail to print.";
inline constexpr const char* kNoMailToEdit = "  sorry, you have no mail to edit.";
inline constexpr const char* kNoMailToDelete = "  sorry, you have no mail to delete.";
inline constexpr const char* kNoPrinter = " The printer does not appear to be ready ";

inline constexpr const char* kAskPrintRead = "Do you wish to print this mail ? <Y> or <N> ";
inline constexpr const char* kAskPrint = "Do you want to print this mail? <Y> or <N> ";
inline constexpr const char* kAskDelete = "Do you want to delete this mail? <Y> or <N> ";
inline constexpr const char* kAskRespond = "Do you want to respond to this mail? <Y> or <N> ";
inline constexpr const char* kAskArchive = "Do you want to read archived mail <Y> or <N> ?";
inline constexpr const char* kAskRecall = "Do you wish to Recall? enter <Y> or <N> : ";
inline constexpr const char* kAskDeleteIt = "Please enter <Y> or <N> to delete : ";

}  // namespace app::texts
