#pragma once
// Reveals a file through the desktop's file manager (org.freedesktop.FileManager1 ShowItems on
// the session bus); when the call fails (no file manager takes it), opens the file's folder.
#include "Dialogs/FileReveal.h"

namespace moxel {

class FileManagerReveal final : public FileReveal {
public:
    void reveal(const QString& path) override;
};

}  // namespace moxel
