/*
 * Answers each question by building a `Motion` from the kind's number, so it keeps no state of its
 * own.
 */
#include "Kit/KitMotion.h"

#include <algorithm>

#include "Design/Motion.h"

namespace moxel {

namespace {
// Kinds pass by number, so both enums must keep the same order; -1 acts as 0 and 40 as 11.
Motion motionOf(int kind) { return Motion(Motion::Kind(std::clamp(kind, 0, 11))); }
}  // namespace

double KitMotion::seconds(int kind) const { return motionOf(kind).duration; }
QEasingCurve KitMotion::easing(int kind) const { return motionOf(kind).easing(); }
double KitMotion::delay(int beats) const { return Motion::delay(beats); }

QString KitMotion::name(int kind) const {
    auto n = Motion::nameOf(motionOf(kind).kind);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

QVariantList KitMotion::curve(int kind) const {
    auto c = motionOf(kind).curve();
    if (!c) return {};
    return {c->x1, c->y1, c->x2, c->y2};
}

}  // namespace moxel
