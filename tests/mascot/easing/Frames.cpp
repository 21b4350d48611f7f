// Prints the mascot's reaction frames as the views play them, as JSON: {kind: [[turn, shift], …]}.
#include <QCoreApplication>
#include <cstdio>

#include "Mascot/MoxelPictures.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    moxel::MoxelPictures pictures;
    std::printf("{");
    bool first = true;
    for (const char* kind : {"expanded", "refused", "tookWord", "tookAll"}) {
        // The separator goes before every kind but the first, because JSON accepts no comma after
        // the last entry; the pose loop below does the same with its index.
        std::printf("%s\"%s\": [", first ? "" : ", ", kind);
        first = false;
        const QVariantList frames = pictures.frames(QString::fromLatin1(kind));
        for (int i = 0; i < frames.size(); ++i) {
            const QVariantList pose = frames[i].toList();
            // Seventeen significant digits are enough to read back exactly the same double.
            std::printf("%s[%.17g, %.17g]", i ? ", " : "", pose[0].toDouble(), pose[1].toDouble());
        }
        std::printf("]");
    }
    std::printf("}\n");
    return 0;
}
