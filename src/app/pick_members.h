// The members of the pick lists IS_MAIL_1 .. IS_MAIL_13 and IS_MAIL_15 as data: which table
// each shows, which rows it offers and counts, whether it first looks up the typed key, its
// window and columns, and which results it hands back. pick_lists.cpp runs every member by
// the same steps; only this table tells them apart.
#pragma once

#include <span>
#include <string_view>

namespace app::pick {

// The three window sizes, rows and columns inclusive.
struct Rect {
    int top, left, bottom, right;
};
struct Geometry {
    Rect saved;   // saved before the window is drawn and restored after
    Rect frame;   // double frame
    Rect browse;  // headings, rule and rows
};
enum class Window { Small, Wide, Large };
const Geometry& geometry(Window window);

enum class Rows {
    All,     // every row the table shows (deleted ones hidden while the run hides them)
    Online,  // only users whose WONLINE = "Y"; the filter is lifted again on return
};

enum class Counting {
    None,        // nothing counted (COUNTER 0)
    Unmarked,    // rows without the deletion mark
    AllRecords,  // every record of the table, deleted ones included
    Offered,     // the rows the list offers (the online users)
};

enum class Results {
    None,     // a display only
    User,     // LACTNUM = USERNAME (when the typed key was found: the typed key)
    Message,  // LACTNUM = ACTNUM, XACTNUM = MSGNUM
};

struct Column {
    std::string_view heading;
    std::string_view field;  // shown as stored; dates as mm/dd/yy
};

struct Member {
    int number;  // the N of IS_MAIL_N
    std::string_view alias;
    Rows rows;
    Counting counting;
    bool seeks;  // first looks up the typed key
    Window window;
    std::span<const Column> columns;
    Results results;
};

// The member IS_MAIL_<number>; nullptr when there is none (there is no 14).
const Member* member(int number);
std::span<const Member> members();

}  // namespace app::pick
