// Files that an object put under a fixed name of its work directory, known
// by their identity (the volume and the file's number there), so that the
// object deletes such a name only while it is still the file the object
// wrote: not a link planted under the name since, nor the file that another
// object put there later.
#pragma once

#include <cstdint>

#include "out_file.h"
#include "zvwin.h"

namespace mimvola {

struct FileIdentity {
  bool known = false;
  uint64_t volume = 0;
  uint64_t index = 0;

  bool operator==(const FileIdentity &other) const {
    return known && other.known && volume == other.volume && index == other.index;
  }
};

// The identity of an open file; not known when it cannot be had.
FileIdentity IdentityOf(const OutFile &file);

// Puts the file at from in the place of the directory entry named to: a file
// standing there is replaced, and so is a link, which is never written
// through. FALSE with the reason when nothing can stand in that place (a
// directory does).
BOOL ReplaceEntry(const char *from, const char *to);

// Deletes the entry named path when it is still the file of that identity;
// FALSE otherwise (a link under that name is looked at itself).
BOOL DeleteIfSameFile(const char *path, const FileIdentity &identity);

}  // namespace mimvola
