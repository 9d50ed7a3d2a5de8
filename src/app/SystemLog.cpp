/*
 * Sends log entries to syslog under the ident "quorvane", with the process id and the user
 * facility, opened when a sink is made and closed when it goes.
 */
#include "app/SystemLog.h"

#include <syslog.h>

SyslogSink::SyslogSink()
{
    ::openlog("quorvane", LOG_PID, LOG_USER);
}

SyslogSink::~SyslogSink()
{
    ::closelog();
}

std::string SyslogSink::format(const SystemLogEntry& entry)
{
    if (entry.subsystem.empty() && entry.category.empty())
        return entry.message;
    // Only both fields empty drop the brackets: subsystem "AppLogger" with an empty category gives
    // "[AppLogger/] text".
    return "[" + entry.subsystem + "/" + entry.category + "] " + entry.message;
}

void SyslogSink::write(const SystemLogEntry& entry)
{
    int priority = LOG_DEBUG;
    switch (entry.level) {
    case SystemLogLevel::Debug: priority = LOG_DEBUG; break;
    case SystemLogLevel::Info: priority = LOG_INFO; break;
    case SystemLogLevel::Error: priority = LOG_ERR; break;
    }
    // The text is always an argument, never the format.
    ::syslog(priority, "%s", format(entry).c_str());
}
