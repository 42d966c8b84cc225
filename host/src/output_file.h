// The file operations behind icvconv -o: where the output goes once links
// are followed, the temporary file it is written to, and how that file
// takes the place of the old one.
#ifndef ICVCONV_OUTPUT_FILE_H
#define ICVCONV_OUTPUT_FILE_H

#include <sys/stat.h>

#include <string>

namespace icvconv {

// The folder part of a path ("." when it has none).
std::string folder_of(const std::string &path);

// The path that path names once the symbolic links of its last component
// are followed; for a dangling link the path it points at, where the file
// is then created. False with errno (ELOOP, ENAMETOOLONG, ...) otherwise.
bool follow_links(const std::string &path, std::string *target);

// Makes .icvconv-XXXXXX in folder, open for reading and writing; its path
// in *path. -1 with errno when the folder cannot take it.
int make_temp(const std::string &folder, std::string *path);

// The folder for a temporary file when the output's own folder cannot
// take one: $TMPDIR, else /tmp.
std::string temp_folder();

// Gives fd the owner and group of st where permitted, and st's mode (the
// set-user-ID and set-group-ID bits only with the owner and the group they
// belong to). False with errno when the mode cannot be set.
bool take_owner_and_mode(int fd, const struct stat &st);

// Copies all of from (read from its start) over to (written from its
// start) and cuts to at that length, so that to keeps its inode, links,
// owner and mode. False with errno on a failed read or write.
bool copy_over(int from, int to);

}  // namespace icvconv

#endif  // ICVCONV_OUTPUT_FILE_H
