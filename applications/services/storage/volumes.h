/// The rules of access: which volume a path is on, who holds what, and what may be changed.
/// The storage thread only.
#pragma once

#include <list>
#include <variant>

#include "applications/services/storage/fat.h"
#include "applications/services/storage/resolved_path.h"
#include "lib/daxo/channel.h"

namespace storage {

struct Volume;

/// A client's claim on a path, from an open that passed the rules until its close.
struct Holding {
    Volume& volume;
    PathKey key;
    FS_AccessMode access_mode;  ///< 0 for a directory.
    std::variant<FatFile, FatDirectory> object;
};

struct Volume {
    explicit Volume(StorageType type) : fat(type) { stamp(); }

    void stamp();

    /// `FSE_DENIED` if the volume is read-only. Otherwise it counts as changed from now on.
    FS_Error begin_change();

    /// Whether somebody holds the path in a way that rules out this access; 0 shares with nobody.
    bool is_held(const PathKey& key, FS_AccessMode access_mode = {}) const;

    FatVolume fat;
    std::list<Holding> holdings;
    uint32_t timestamp = 0;
    bool read_only = false;
};

class Volumes : daxo::Pinned {
public:
    /// Starts the card and mounts what it can. Failures are logged, and leave volumes unmounted.
    void start();

    DaxoPubSub* events() const { return events_.handle(); }

    // An open sets `holding` unless the rules refuse it, so also when the file system does.

    FS_Error open_file(Holding*& holding, ClientPath path, FS_AccessMode access_mode,
                       FS_OpenMode open_mode);
    FS_Error open_directory(Holding*& holding, ClientPath path);

    /// Ends the holding whatever the outcome, and tells those who wait.
    FS_Error close(Holding*& holding);

    FS_Error timestamp(ClientPath path, uint32_t& timestamp);
    FS_Error stat(ClientPath path, FileInfo* info);
    FS_Error remove(ClientPath path);
    FS_Error mkdir(ClientPath path);
    void resolve_alias(ClientPath path, DaxoString* resolved);

    enum class Relation { Unrelated, Same, Contains };

    /// What `first` is to `second`. Paths that are not on one mounted volume are unrelated.
    Relation relate(ClientPath first, ClientPath second);

    /// Asks the card, so that one that has died since it was mounted is not ready.
    FS_Error status(ClientPath path);
    FS_Error space(ClientPath path, uint64_t* total_bytes, uint64_t* free_bytes, bool& read_only);
    FS_Error info(ClientPath path, SDInfo& info);
    FS_Error format(ClientPath path);
    FS_Error make_partitions(ClientPath path);
    void set_backup_read_only(bool read_only) { volumes_[ST_BKP].read_only = read_only; }

    /// Writes out every file that is open for writing.
    void sync_all();

    /// After each request.
    void forget_long_paths();

private:
    bool mount_backup();

    /// Fills `resolved`, and answers whether its volume can be used.
    FS_Error locate(ClientPath path, ResolvedPath& resolved);

    /// Makes `path` the request's path.
    FS_Error locate(ClientPath path) { return locate(path, path_); }

    /// The same, after making the application's data folder if the path needs it.
    FS_Error locate_with_folders(ClientPath path);

    /// The volume of the request's path.
    Volume& volume() { return volumes_[path_.volume()]; }

    Holding& hold(FS_AccessMode access_mode);

    Volume volumes_[ST_MAX]{Volume{ST_BKP}, Volume{ST_EXT}};
    ResolvedPath path_;
    daxo::Channel<StorageEvent> events_;
};

}  // namespace storage
