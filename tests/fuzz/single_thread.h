// For a fuzz target that links single_thread.cpp: the records that it offers.
#pragma once

/// The record of that name, or null if there is none.
void* fuzz_record(const char* name);
