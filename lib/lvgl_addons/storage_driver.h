#pragma once

/// Gives the graphics library the storage service as its drive 'C', which is also where a path
/// without a drive goes. Waits for the service.
///
/// The library's own threads are answered above their priority (storage_serve_above), since the GUI
/// thread keeps asking the render thread for its frame while that reads a file.
///
/// A file that somebody is writing fails to open: the library opens files under the UI lock, which
/// the writer may be waiting for.
void lv_storage_driver_init();
