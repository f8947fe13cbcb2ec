/// Gives the simulator's FatFs names of its own: tests link the firmware's, with all its names in
/// view, into the same program. Included before ff.h, and into FatFs's own files by the build.
#pragma once

#define disk_initialize stage_disk_initialize
#define disk_ioctl stage_disk_ioctl
#define disk_read stage_disk_read
#define disk_status stage_disk_status
#define disk_write stage_disk_write
#define f_close stage_f_close
#define f_closedir stage_f_closedir
#define f_fdisk stage_f_fdisk
#define f_getfree stage_f_getfree
#define f_getlabel stage_f_getlabel
#define f_lseek stage_f_lseek
#define f_mkdir stage_f_mkdir
#define f_mkfs stage_f_mkfs
#define f_mount stage_f_mount
#define f_open stage_f_open
#define f_opendir stage_f_opendir
#define f_read stage_f_read
#define f_readdir stage_f_readdir
#define f_rename stage_f_rename
#define f_setlabel stage_f_setlabel
#define f_stat stage_f_stat
#define f_sync stage_f_sync
#define f_truncate stage_f_truncate
#define f_unlink stage_f_unlink
#define f_write stage_f_write
#define ff_oem2uni stage_ff_oem2uni
#define ff_uni2oem stage_ff_uni2oem
#define ff_wtoupper stage_ff_wtoupper
#define VolToPart stage_VolToPart
