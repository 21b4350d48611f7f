#pragma once
// Shows a saved file to the user in their file manager, selected; where no file manager takes
// the request, its folder is opened instead. The program's is the desktop's file manager over
// D-Bus (Linux/FileManagerReveal); `RecordingFileReveal` keeps what it was asked. Main thread only.
#include <QString>
#include <QStringList>

namespace moxel {

class FileReveal {
public:
    virtual ~FileReveal() = default;
    virtual void reveal(const QString& path) = 0;
};

class RecordingFileReveal final : public FileReveal {
public:
    void reveal(const QString& path) override { revealed << path; }
    QStringList revealed;
};

}  // namespace moxel
