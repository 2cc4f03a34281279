#pragma once
// How a normalised path on drive C finds its host file. The path is followed one component at a
// time through the host's directories. A host entry can be named only when its name, in code
// page 437 and upper case, is a plain 8.3 name; a host name that is not valid UTF-8 names
// nothing. An entry spelled exactly as the component wins, otherwise the one entry that matches
// without regard to case. Directory order never decides: two or more such entries are refused.

#include <string>
#include <string_view>

#include "runtime/host/file_system.h"

namespace twolist {

struct ResolvedName {
  enum class Outcome {
    found,         // hostPath names the existing entry
    missing,       // no entry: a new file would be hostPath, under the normalised spelling
    ambiguous,     // two or more entries match without regard to case
    pathNotFound,  // a directory part is missing or is not a directory
    directory,     // the path ends at a directory (it ends with a separator)
    refused,       // the host refused to list a directory: see failure
  };
  Outcome outcome = Outcome::missing;
  std::string hostPath;
  host::FileFailure failure = host::FileFailure::none;
};

// normalisedPath: a path on drive C as normaliseName gives it ("C:\SUB\A.LST").
ResolvedName resolveName(host::FileSystem& files, std::string_view normalisedPath);

}  // namespace twolist
