#pragma once
// Where a save onto a path writes, and whether it may: a save onto a
// symbolic link writes the file the link names and keeps the link, and a
// file this user may not write is never replaced, even in a folder where the
// rename that replaces it would succeed.

#include <string>

namespace platform {

// The file a save onto `path` writes: `path` itself, or, when it is a
// symbolic link, the file the link names, followed through further links
// (a relative link is read from the link's folder). A link to a name that
// does not exist yet gives that name. 0, or the errno (ELOOP for a chain of
// more than 40 links).
int ResolveSaveTarget(const std::string& path, std::string& target);

// 0 when a save may put a new file at `path`: none is there, or this user
// may write the one that is (checked with the process's effective ids and
// capabilities, as an open for writing would be). Else the errno of the
// refusal (EACCES, EROFS, ETXTBSY).
int CheckReplaceable(const std::string& path);

}  // namespace platform
