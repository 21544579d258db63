// The build's identification: UTF-8 strings written into a generated source file at build time.
#pragma once

#include <string>

namespace Versions {

extern const std::string projectVersion;      // dotted decimal numbers
extern const std::string gitVersionDescribe;  // <tag>-<commits since>-g<hash>
extern const std::string gitVersionHash;      // abbreviated commit hash
extern const std::string gitVersionBranch;    // branch that was built
extern const std::string agentBuildTimestamp; // UTC, yyyy-MM-ddTHH:mm:ssZ

} // namespace Versions
