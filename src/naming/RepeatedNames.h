#pragma once
// Names that repeat within one recording (the same title twice, titles
// equal in their first 49 characters, titles that become the same once
// unsafe characters are replaced): the later ones get " (2)", " (3)", so no
// file of the recording takes the place of another.
#include <QString>
#include <vector>

namespace naming {

// names: the tracks' names (without folder and extension) in recording
// order; each repeat is numbered in place, never equal to another name of
// the list, and still within the file system's limit.
void NumberRepeatedNames(std::vector<QString>& names);

} // namespace naming
