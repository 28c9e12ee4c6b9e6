#pragma once
// How a target file is opened for writing, by the window's write commands
// and by qmt alike.
#include <cstdio>
#include <string>

// Opens `path` in mode "rb+": an existing file for reading and writing,
// never created, never truncated. A path holding a zero byte, and a file
// without any write permission bit (which root could otherwise open), are
// refused. Returns the stream, or null with errno set (EACCES for a file
// without write permission) when the file may not be written.
std::FILE* OpenTargetForUpdate(const std::string& path);

// Makes sure that descriptors 0, 1 and 2 are open, so that no file opened
// later (a target above all) takes the number of a closed standard stream
// and receives what is written to that stream. A closed one is opened on
// /dev/null for the other direction, so that its use still fails as it
// would have. Called first in main; false when one could not be opened.
bool TakeClosedStandardDescriptors();
