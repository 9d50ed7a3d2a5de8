#pragma once

// Start-up's reports to the system log (syslog on Linux).
//
// A SystemLogger names where its entries come from (a subsystem and a
// category; both empty for the plain logger of the store deletion) and hands
// every entry to a sink. The program's sink is syslog; tests install one that
// records.
//
// Threads: entries are written on the calling thread; syslog itself is
// thread-safe. The sink must outlive the loggers that use it.

#include <string>
#include <string_view>

enum class SystemLogLevel { Debug, Info, Error };

struct SystemLogEntry {
    SystemLogLevel level = SystemLogLevel::Debug;
    std::string subsystem;
    std::string category;
    std::string message;
};

class SystemLogSink {
public:
    virtual ~SystemLogSink() = default;
    virtual void write(const SystemLogEntry& entry) = 0;
};

// Writes to syslog as "quorvane" (facility user), the entry's origin in
// square brackets before the message: "[AppLogger/QuorvaneApp] ...".
class SyslogSink final : public SystemLogSink {
public:
    SyslogSink();
    ~SyslogSink() override;
    void write(const SystemLogEntry& entry) override;

    // The text syslog receives for an entry.
    static std::string format(const SystemLogEntry& entry);
};

class SystemLogger {
public:
    SystemLogger(SystemLogSink& sink, std::string subsystem, std::string category)
        : sink_(&sink),
          subsystem_(std::move(subsystem)),
          category_(std::move(category))
    {
    }

    void debug(std::string_view message) const { write(SystemLogLevel::Debug, message); }
    void info(std::string_view message) const { write(SystemLogLevel::Info, message); }
    void error(std::string_view message) const { write(SystemLogLevel::Error, message); }

private:
    void write(SystemLogLevel level, std::string_view message) const
    {
        sink_->write({level, subsystem_, category_, std::string(message)});
    }

    SystemLogSink* sink_;
    std::string subsystem_;
    std::string category_;
};
