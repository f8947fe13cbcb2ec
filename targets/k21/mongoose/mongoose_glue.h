/// What Mongoose gets from the firmware: memory, clock, randomness, log and files.
///
/// A module that includes <mongoose.h> declares `USES mongoose`. A manager belongs to one thread,
/// which holds a `NetworkThreadScope`. `mg_wakeup` may be called from any thread, but travels as a
/// datagram and can be lost: keep the data in a queue, and look at that after every poll.
#pragma once

struct mg_fs;

/// For the network hook, before anything uses Mongoose or TLS.
void mg_init_early();

/// The storage service as Mongoose's file system. A file opened for writing is appended to.
/// An open never waits: the file's holder may be another connection of the same thread.
mg_fs* http_fs_get();
