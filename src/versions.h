// The build's identification, written into a generated source file when the
// tool is built; UTF-8 text, fixed for the life of the binary.
#pragma once

#include <string>

namespace Versions {

extern const std::string projectVersion;      // dotted decimal numbers
extern const std::string gitVersionDescribe;  // <tag>-<commits since>-g<hash>
extern const std::string gitVersionHash;      // abbreviated commit hash
extern const std::string gitVersionBranch;    // branch that was built
extern const std::string agentBuildTimestamp; // UTC, yyyy-MM-ddTHH:mm:ssZ

} // namespace Versions
