/// The certification declarations (CDs) on storage, and the choice among them. Any thread.
#pragma once

#include "applications/services/matter/frame.h"

/// Fills `config` in any case. `MatterStatusFsError` when no declaration was found.
MatterStatus matter_certification_read_config(MatterCertificationConfig* config);

MatterStatus matter_certification_set_config(MatterCertificationType type);

/// Reads at most 511 bytes.
MatterStatus matter_certification_get_cd(MatterCertificationType type,
                                         MatterCertificationDeclaration* cd);
