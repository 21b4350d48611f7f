#include "Screen/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace moxel {

std::optional<ScreenInfo> Screens::at(Point p) const {
    for (const auto& s : all())
        if (s.frame.contains(p)) return s;
    return main();
}

namespace {

ScreenInfo info(const QScreen* s) {
    QRect g = s->geometry(), v = s->availableGeometry();
    return {Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())},
            Rect{double(v.x()), double(v.y()), double(v.width()), double(v.height())}, s->devicePixelRatio()};
}

class QtScreens final : public Screens {
public:
    std::vector<ScreenInfo> all() const override {
        std::vector<ScreenInfo> list;
        if (!QGuiApplication::instance()) return list;
        for (const QScreen* s : QGuiApplication::screens()) list.push_back(info(s));
        return list;
    }
    std::optional<ScreenInfo> main() const override {
        if (!QGuiApplication::instance()) return std::nullopt;
        if (auto* s = QGuiApplication::primaryScreen()) return info(s);
        return std::nullopt;
    }
};

}  // namespace

std::shared_ptr<Screens> Screens::qt() {
    static auto shared = std::make_shared<QtScreens>();
    return shared;
}

}  // namespace moxel
