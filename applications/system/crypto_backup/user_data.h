/// The co-processor's secure user-data area, read and written over the link.
#pragma once

#include <array>
#include <cstdint>

#include "lib/daxo/owned.h"

inline constexpr char kCryptoBackupTag[] = "CryptoBackup";

using UserData = std::array<uint8_t, 20480>;

/// The right to the area, which one thread has at a time. Its calls print their progress and their
/// errors on standard output.
class UserDataAccess : daxo::Pinned {
public:
    UserDataAccess();
    ~UserDataAccess();

    /// False when another thread has it; nothing else may be called then.
    bool granted() const { return granted_; }

    bool read(UserData& data);
    bool write(const UserData& data);

private:
    bool granted_;
};
