/// The registry of named service objects. Opening waits, so services can start in any order.
///
/// Threads only.
#pragma once

#include "lib/daxo/core/base.h"

void daxo_record_init();

/// Publishes `object` under a name that is not in use, and wakes those who wait for it.
void daxo_record_create(const char* name, void* object);

/// Withdraws the object and waits until every holder has closed it. By its creator only.
void daxo_record_destroy(const char* name);

/// Waits until the record exists. Each open needs one close.
void* daxo_record_open(const char* name);

/// The same, but gives up after `timeout` and returns null, which needs no close.
void* daxo_record_open_ex(const char* name, uint32_t timeout);

void daxo_record_close(const char* name);
bool daxo_record_exists(const char* name);
