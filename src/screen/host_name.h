// The workstation's network machine name, written as "User:" in the error log. An interface so
// tests (and several copies in one process) can give a fixed name.
#pragma once

#include <string>

namespace screen {

class HostName {
  public:
    virtual ~HostName() = default;
    virtual std::string name() const = 0;
};

// gethostname(); an empty text when the system gives none.
class SystemHostName : public HostName {
  public:
    std::string name() const override;
};

class FixedHostName : public HostName {
  public:
    explicit FixedHostName(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }

  private:
    std::string name_;
};

}  // namespace screen
