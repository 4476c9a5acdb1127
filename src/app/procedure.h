// The procedure running now, as the error log names it ("Proc EREADX line 0, ...").
//
// A Procedure is one row of the program's table of procedures (navigation/procedures.h):
// its upper-case name, the function that runs it (null for one that is not a plain
// function of the copy) and what it does. RunningProcedure names one for its scope:
// - on a normal return it puts back the name it found, so the caller is named again;
// - when a failure unwinds it, the name stays: the report made where the failure is caught
//   names the procedure the failure came from.
#pragma once

#include <string>

#include "app/app.h"

namespace app {

struct Procedure {
    const char* name;
    void (*run)(App&);
    const char* description;
};

class RunningProcedure {
  public:
    RunningProcedure(App& app, const Procedure& procedure);
    ~RunningProcedure();
    RunningProcedure(const RunningProcedure&) = delete;
    RunningProcedure& operator=(const RunningProcedure&) = delete;

  private:
    App& app_;
    std::string before_;
    int exceptions_at_entry_;
};

}  // namespace app
