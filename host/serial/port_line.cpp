/*
 * Picks the kind of line a port runs on from its configured backend name. The match is exact and
 * case-sensitive, and an unknown name gives null with a message, so `error` must point to a
 * string.
 */
#include "serial/port_line.h"

namespace host::serial {

std::unique_ptr<PortLine> MakePipePortLine(const std::string& name, bool pace);
std::unique_ptr<PortLine> MakePtyPortLine(const std::string& link, bool pace, std::string* error);
std::unique_ptr<PortLine> MakeTtyPortLine(const std::string& path, bool pace, std::string* error);

std::unique_ptr<PortLine> MakePortLine(const PortLineConfig& config, std::string* error) {
    // Takes no error string because making a pipe line has no failure to report.
    if (config.backend == u"pipe") return MakePipePortLine(config.pipe, config.pace);
    if (config.backend == u"pty") return MakePtyPortLine(config.link, config.pace, error);
    if (config.backend == u"tty") {
        if (config.path.empty()) {
            *error = "a tty port needs a Path";
            return nullptr;
        }
        return MakeTtyPortLine(config.path, config.pace, error);
    }
    *error = "unknown Backend";
    return nullptr;
}

}  // namespace host::serial
