#pragma once

struct DaxoString;

// Text operations on slash-separated paths; none touches the storage. An input may be the text of
// the output string itself.

/// Trims white space, then trailing slashes. "/" stays.
void path_cleanup(DaxoString* path);

/// The last component without its extension: "/ext/a.b/c.txt" gives "c".
void path_extract_filename_no_ext(const char* path, DaxoString* filename);

/// The last component. `trim_ext` cuts its extension, but leaves a name such as ".hidden" whole.
void path_extract_filename(DaxoString* path, DaxoString* name, bool trim_ext);

/// The last component of the cleaned path: "/ext/a/" gives "a".
void path_extract_basename(const char* path, DaxoString* basename);

/// The cleaned path before its last slash: "/ext/a/b.txt" gives "/ext/a" and "/x" gives "". A path
/// without a slash stays as it is.
void path_extract_dirname(const char* path, DaxoString* dirname);

/// Joins `suffix` to `path` with exactly one slash. It does not resolve "..".
void path_append(DaxoString* path, const char* suffix);

/// Sets `out_path` to `path` with `suffix` appended.
void path_concat(const char* path, const char* suffix, DaxoString* out_path);

/// Resolves ".", ".." and repeated slashes into `out_path`, which must be empty. A ".." that leaves
/// the start is dropped, unless the path is relative and `allow_escape_root` is set.
void path_normalize(const char* path, DaxoString* out_path, bool allow_escape_root);

/// Moves `path` from the folder `old_prefix` to the folder `new_prefix`. False, with `out_path`
/// untouched, when it does not lie in the former: "/database" is not in "/data". An empty
/// `old_prefix` matches every relative path.
bool path_replace_prefix(const char* path, const char* old_prefix, const char* new_prefix,
                         DaxoString* out_path);
