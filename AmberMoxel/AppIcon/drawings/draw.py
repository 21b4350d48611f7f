#!/usr/bin/env python3
"""Writes the mascot's drawings and the app icons as SVG into resources/.

One style for all: the key cap (cream face, ink outline, a shade along its bottom), ink features,
copper accents, flat fills from the kit's palette. Key pictures use the 512-unit key canvas with
the cap at (56, 84, 400, 348); characters and accessories the 1024-unit canvas that covers it at
twice the scale, 10 units lower. Each icon is drawn twice, on the charcoal tile and on white, with
everything but the tile identical, so that a tile of any colour lies on the line between them.

    python3 AmberMoxel/AppIcon/drawings/draw.py   (from the top of the tree)
"""
import math
import os
import sys

INK = "#2A2730"
INK2 = "#5F5A63"
KEY = "#FBF8F2"
SHADE = "#E6DFD3"
COPPER = "#B4562B"
COPPER_LIGHT = "#EE8F61"
CHEEK = "#EE8F61"
CHARCOAL = "#17181D"
WHITE = "#FFFFFF"
GOLD = "#D9A441"
NAVY = "#243354"
RED = "#C0392B"
GREEN = "#178C45"
BLUE = "#0A7AFF"
TEAL = "#2C8C8C"
PURPLE = "#6E4B9E"
SAND = "#D6C4A0"
BROWN = "#6B4426"
HAIR = "#3B2A22"
GREY = "#8A858E"
BLACK = "#1B181E"
PINK = "#D97BA0"
ORANGE = "#FF8D28"

STROKE = 'stroke="%s" stroke-width="9" stroke-linejoin="round" stroke-linecap="round"' % INK


def key_cap():
    return (
        '<rect x="56" y="84" width="400" height="348" rx="74" fill="%s" %s/>'
        '<path d="M78 380 Q80 410 130 416 L382 416 Q432 410 434 380 L434 400 Q432 428 382 428 L130 428 Q80 428 78 400 Z" fill="%s"/>'
        '<rect x="56" y="84" width="400" height="348" rx="74" fill="none" %s/>' % (KEY, STROKE, SHADE, STROKE)
    )


def face(mood):
    eyes = {
        "ready": '<rect x="176" y="196" width="30" height="62" rx="15" fill="%s"/>'
                 '<rect x="306" y="196" width="30" height="62" rx="15" fill="%s"/>' % (INK, INK),
        "working": '<rect x="176" y="210" width="30" height="46" rx="15" fill="%s"/>'
                   '<rect x="306" y="210" width="30" height="46" rx="15" fill="%s"/>'
                   '<path d="M170 194 L210 202 M342 194 L302 202" fill="none" %s/>' % (INK, INK, STROKE),
        "done": '<path d="M172 236 Q191 200 210 236 M302 236 Q321 200 340 236" fill="none" stroke="%s" '
                'stroke-width="14" stroke-linecap="round"/>' % INK,
        "paused": '<path d="M172 226 Q191 246 210 226 M302 226 Q321 246 340 226" fill="none" stroke="%s" '
                  'stroke-width="13" stroke-linecap="round"/>' % INK,
    }[mood]
    mouth = {
        "ready": '<path d="M216 300 Q256 336 296 300" fill="none" stroke="%s" stroke-width="14" stroke-linecap="round"/>' % INK,
        "working": '<path d="M236 310 L276 310" fill="none" stroke="%s" stroke-width="14" stroke-linecap="round"/>' % INK,
        "done": '<path d="M210 292 Q256 350 302 292 Z" fill="%s" stroke="%s" stroke-width="10" stroke-linejoin="round"/>' % (INK, INK),
        "paused": '<path d="M232 308 Q256 320 280 308" fill="none" stroke="%s" stroke-width="12" stroke-linecap="round"/>' % INK,
    }[mood]
    cheeks = ('<ellipse cx="150" cy="290" rx="22" ry="13" fill="%s" opacity="0.45"/>'
              '<ellipse cx="362" cy="290" rx="22" ry="13" fill="%s" opacity="0.45"/>' % (CHEEK, CHEEK))
    return eyes + mouth + cheeks


WORKING_TILT = "translate(265.75 217.4) rotate(7.02) translate(-256 -213.9)"


def mood_svg(mood):
    body = key_cap() + face(mood)
    if mood == "working":
        body = '<g transform="%s">%s</g>' % (WORKING_TILT, body)
    return svg(512, body)


def svg(side, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (side, side, side, side, body))


# Accessories, in key-canvas units (drawn into the 1024 canvas through the same mapping).
def bow_tie(colour=COPPER):
    return ('<path d="M256 420 L204 396 L204 452 Z M256 420 L308 396 L308 452 Z" fill="%s" %s/>'
            '<rect x="240" y="404" width="32" height="32" rx="9" fill="%s" %s/>' % (colour, STROKE, colour, STROKE))


def glasses(lens="none", frame=INK):
    return ('<g fill="%s" stroke="%s" stroke-width="10" stroke-linejoin="round">'
            '<rect x="148" y="188" width="94" height="78" rx="26"/><rect x="270" y="188" width="94" height="78" rx="26"/></g>'
            '<path d="M242 220 Q256 210 270 220 M148 214 L96 200 M364 214 L416 200" fill="none" stroke="%s" '
            'stroke-width="10" stroke-linecap="round"/>' % (lens, frame, frame))


def sunglasses():
    return glasses(lens=BLACK, frame=BLACK) + '<path d="M164 206 L190 206" stroke="#FFFFFF" stroke-width="7" stroke-linecap="round" opacity="0.6"/>'


def tie(colour):
    return '<path d="M256 404 L240 420 L248 470 L256 480 L264 470 L272 420 Z" fill="%s" %s/>' % (colour, STROKE)


def collar(colour=WHITE):
    return '<path d="M196 400 L256 430 L316 400 L316 440 L196 440 Z" fill="%s" %s/>' % (colour, STROKE)


def long_hair(colour=HAIR):
    return ('<path d="M64 160 Q40 300 70 470 L140 470 Q110 330 120 170 Z M448 160 Q472 300 442 470 L372 470 '
            'Q402 330 392 170 Z" fill="%s" %s/>' % (colour, STROKE))


def fringe(colour=HAIR):
    return ('<path d="M70 170 Q80 92 170 84 L342 84 Q432 92 442 170 Q380 130 300 150 Q256 120 200 150 Q130 130 70 170 Z" '
            'fill="%s" %s/>' % (colour, STROKE))


def bun(colour=HAIR):
    return '<circle cx="256" cy="52" r="42" fill="%s" %s/>' % (colour, STROKE) + fringe(colour)


def short_hair(colour=HAIR):
    return ('<path d="M72 160 Q82 84 170 80 L342 80 Q430 84 440 160 Q420 118 360 120 L300 104 L256 120 '
            'L210 104 L150 120 Q92 118 72 160 Z" fill="%s" %s/>' % (colour, STROKE))


def earrings(colour=GOLD):
    return ('<circle cx="64" cy="330" r="14" fill="%s" %s/><circle cx="448" cy="330" r="14" fill="%s" %s/>'
            % (colour, STROKE, colour, STROKE))


def cap(colour, brim_left=True):
    brim = "M90 150 L20 160 Q30 180 100 172 Z" if brim_left else "M422 150 L492 160 Q482 180 412 172 Z"
    return ('<path d="M80 160 Q90 60 256 56 Q422 60 432 160 Z" fill="%s" %s/><path d="%s" fill="%s" %s/>'
            '<circle cx="256" cy="58" r="12" fill="%s" %s/>' % (colour, STROKE, brim, colour, STROKE, colour, STROKE))


def top_hat(colour=BLACK, band=COPPER):
    return ('<rect x="150" y="-40" width="212" height="150" rx="10" fill="%s" %s/>'
            '<rect x="150" y="66" width="212" height="30" fill="%s" %s/>'
            '<rect x="90" y="100" width="332" height="26" rx="13" fill="%s" %s/>' % (colour, STROKE, band, STROKE, colour, STROKE))


def crown(colour=GOLD):
    return ('<path d="M140 120 L140 30 L196 80 L256 10 L316 80 L372 30 L372 120 Z" fill="%s" %s/>'
            '<circle cx="256" cy="90" r="14" fill="%s"/>' % (colour, STROKE, RED))


def headband(colour, tails=True):
    out = '<path d="M58 150 Q256 110 454 150 L454 190 Q256 150 58 190 Z" fill="%s" %s/>' % (colour, STROKE)
    if tails:
        out += '<path d="M454 160 Q500 140 510 110 M454 176 Q510 180 520 160" fill="none" stroke="%s" stroke-width="18" stroke-linecap="round"/>' % colour
    return out


def ninja_mask(colour):
    return ('<path d="M58 170 L454 170 L454 400 Q256 360 58 400 Z" fill="%s" %s/>'
            '<rect x="140" y="186" width="232" height="88" rx="44" fill="%s"/>' % (colour, STROKE, KEY))


def helmet(colour=GREY, plume=None):
    out = ''
    if plume:
        out += '<path d="M190 70 Q256 -50 322 70 Z" fill="%s" %s/>' % (plume, STROKE)
    out += '<path d="M56 190 Q60 60 256 54 Q452 60 456 190 L400 190 Q390 130 256 126 Q122 130 112 190 Z" fill="%s" %s/>' % (colour, STROKE)
    return out


def cape(colour):
    return '<path d="M60 180 Q-10 360 20 500 L492 500 Q522 360 452 180 Z" fill="%s" %s/>' % (colour, STROKE)


def emblem(shape, colour):
    if shape == "bolt":
        return '<path d="M270 360 L236 404 L262 404 L244 448 L290 394 L262 394 L282 360 Z" fill="%s" %s/>' % (colour, STROKE)
    if shape == "star":
        pts = []
        for i in range(10):
            r = 32 if i % 2 == 0 else 14
            a = math.pi / 2 + i * math.pi / 5
            pts.append("%.1f %.1f" % (256 + r * math.cos(a), 404 - r * math.sin(a)))
        return '<path d="M%s Z" fill="%s" %s/>' % (" L".join(pts), colour, STROKE)
    return '<circle cx="256" cy="404" r="26" fill="%s" %s/>' % (colour, STROKE)


def visor(colour=TEAL):
    return ('<path d="M56 160 Q60 50 256 46 Q452 50 456 160 Z" fill="%s" %s/>'
            '<rect x="120" y="186" width="272" height="84" rx="30" fill="%s" opacity="0.35" %s/>' % (GREY, STROKE, colour, STROKE))


def hijab(colour):
    return ('<path d="M40 470 Q10 250 60 120 Q130 24 256 20 Q382 24 452 120 Q502 250 472 470 L420 470 '
            'Q440 300 420 170 Q360 110 256 110 Q152 110 92 170 Q72 300 92 470 Z" fill="%s" %s/>' % (colour, STROKE))


def kufi(colour=WHITE):
    return '<path d="M120 120 Q130 40 256 36 Q382 40 392 120 Z" fill="%s" %s/>' % (colour, STROKE)


def turban(colour):
    return ('<path d="M70 150 Q60 40 256 30 Q452 40 442 150 Q360 110 256 130 Q152 110 70 150 Z" fill="%s" %s/>'
            '<path d="M130 80 Q256 140 382 70" fill="none" stroke="%s" stroke-width="9"/>'
            '<circle cx="256" cy="100" r="14" fill="%s" %s/>' % (colour, STROKE, INK, GOLD, STROKE))


def sari(colour):
    return ('<path d="M300 84 Q460 120 470 470 L410 470 Q420 200 300 84 Z" fill="%s" %s/>'
            '<circle cx="256" cy="160" r="9" fill="%s"/>' % (colour, STROKE, RED))


def headwrap(colour, pattern):
    return ('<path d="M70 160 Q40 20 180 0 Q256 -30 340 0 Q472 20 442 160 Q256 110 70 160 Z" fill="%s" %s/>'
            '<path d="M120 90 L170 60 M220 70 L270 40 M320 80 L370 50" stroke="%s" stroke-width="12" stroke-linecap="round"/>'
            % (colour, STROKE, pattern))


def kofia(colour, pattern):
    return ('<rect x="130" y="40" width="252" height="100" rx="16" fill="%s" %s/>'
            '<path d="M150 90 L362 90" stroke="%s" stroke-width="12" stroke-dasharray="16 14"/>' % (colour, STROKE, pattern))


def kimono_collar(colour, sash):
    return ('<path d="M176 396 L256 470 L336 396 L336 470 L176 470 Z" fill="%s" %s/>'
            '<rect x="150" y="440" width="212" height="34" rx="8" fill="%s" %s/>' % (colour, STROKE, sash, STROKE))


def hair_pin(colour=RED):
    return bun(BLACK) + '<path d="M200 40 L330 70" stroke="%s" stroke-width="10" stroke-linecap="round"/>' % colour


def sombrero(colour=SAND, trim=RED):
    return ('<ellipse cx="256" cy="140" rx="250" ry="40" fill="%s" %s/>'
            '<path d="M170 140 Q180 20 256 16 Q332 20 342 140 Z" fill="%s" %s/>'
            '<path d="M176 120 L336 120" stroke="%s" stroke-width="14"/>' % (colour, STROKE, colour, STROKE, trim))


def flower(colour=RED, x=400, y=130):
    petals = "".join('<circle cx="%.1f" cy="%.1f" r="18" fill="%s" %s/>' % (x + 22 * math.cos(a), y + 22 * math.sin(a), colour, STROKE)
                     for a in [i * 2 * math.pi / 5 for i in range(5)])
    return petals + '<circle cx="%d" cy="%d" r="12" fill="%s"/>' % (x, y, GOLD)


def laurel(colour=GREEN):
    leaves = ""
    for i in range(5):
        for side in (-1, 1):
            cx = 256 + side * (60 + i * 36)
            cy = 120 - (4 - i) * 6 + i * 10
            leaves += '<ellipse cx="%d" cy="%d" rx="26" ry="12" transform="rotate(%d %d %d)" fill="%s" %s/>' % (
                cx, cy, side * (20 + i * 12), cx, cy, colour, STROKE)
    return leaves


def toga(colour=WHITE, trim=PURPLE):
    return '<path d="M130 400 L380 470 L330 480 L120 420 Z" fill="%s" %s/><path d="M150 406 L370 466" stroke="%s" stroke-width="10"/>' % (colour, STROKE, trim)


def nemes(stripe=GOLD, base=BLUE):
    return ('<path d="M60 200 Q40 60 256 40 Q472 60 452 200 L490 420 L400 420 L420 190 Q256 120 92 190 L112 420 L22 420 Z" '
            'fill="%s" %s/><path d="M80 120 L432 120 M70 160 L442 160 M40 260 L100 260 M412 260 L472 260 M30 340 L106 340 '
            'M406 340 L482 340" stroke="%s" stroke-width="16"/>' % (stripe, STROKE, base))


def egyptian_crown(colour=GOLD):
    return ('<path d="M70 170 Q60 70 256 60 Q452 70 442 170 Z" fill="%s" %s/>'
            '<path d="M256 70 Q236 20 270 10" fill="none" stroke="%s" stroke-width="14" stroke-linecap="round"/>'
            '<path d="M100 160 Q70 330 110 470 M412 160 Q442 330 402 470" fill="none" stroke="%s" stroke-width="40" '
            'stroke-linecap="round"/>' % (colour, STROKE, BLUE, BLACK))


def beret(colour=PURPLE):
    return '<ellipse cx="236" cy="110" rx="190" ry="56" fill="%s" %s/><circle cx="236" cy="50" r="12" fill="%s" %s/>' % (colour, STROKE, colour, STROKE)


def apron(colour=BROWN):
    return '<path d="M176 396 L336 396 L352 480 L160 480 Z" fill="%s" %s/><path d="M176 396 L140 300 M336 396 L372 300" stroke="%s" stroke-width="10"/>' % (colour, STROKE, colour)


def head_mirror():
    return '<path d="M60 150 Q256 100 452 150" fill="none" stroke="%s" stroke-width="16"/><circle cx="130" cy="130" r="40" fill="%s" %s/>' % (INK2, "#DDE3EA", STROKE)


def stethoscope():
    return '<path d="M170 396 Q170 470 256 470 Q342 470 342 396" fill="none" stroke="%s" stroke-width="14" stroke-linecap="round"/><circle cx="256" cy="470" r="18" fill="%s" %s/>' % (INK2, GREY, STROKE)


def coat(colour=WHITE):
    return '<path d="M100 396 L200 396 L256 480 L312 396 L412 396 L412 480 L100 480 Z" fill="%s" %s/>' % (colour, STROKE)


def wig(colour="#EDE8DD"):
    curls = "".join('<circle cx="%d" cy="%d" r="30" fill="%s" %s/>' % (x, y, colour, STROKE)
                    for x, y in [(70, 160), (60, 220), (60, 280), (442, 160), (452, 220), (452, 280)])
    return curls + '<path d="M70 150 Q80 70 256 64 Q432 70 442 150 Z" fill="%s" %s/>' % (colour, STROKE)


def mortarboard(colour=BLACK, tassel=GOLD):
    return ('<path d="M256 10 L490 70 L256 130 L22 70 Z" fill="%s" %s/>'
            '<path d="M140 100 L140 140 Q256 170 372 140 L372 100" fill="%s" %s/>'
            '<path d="M256 70 L440 90 L440 170" fill="none" stroke="%s" stroke-width="9"/><circle cx="440" cy="178" r="12" fill="%s"/>'
            % (colour, STROKE, colour, STROKE, tassel, tassel))


def headset(colour=INK2):
    return ('<path d="M70 240 Q60 60 256 50 Q452 60 442 240" fill="none" stroke="%s" stroke-width="18"/>'
            '<rect x="36" y="200" width="50" height="96" rx="20" fill="%s" %s/><rect x="426" y="200" width="50" height="96" rx="20" fill="%s" %s/>'
            '<path d="M60 290 Q80 360 190 350" fill="none" stroke="%s" stroke-width="10"/><circle cx="196" cy="350" r="14" fill="%s"/>'
            % (colour, colour, STROKE, colour, STROKE, colour, COPPER))


def book(colour=RED):
    return '<path d="M150 420 L256 440 L362 420 L362 480 L256 500 L150 480 Z" fill="%s" %s/><path d="M256 440 L256 500" stroke="%s" stroke-width="9"/>' % (colour, STROKE, INK)


def pencil_ear():
    return '<path d="M430 100 L470 260 L456 270 L416 110 Z" fill="%s" %s/><path d="M456 270 L466 300 L470 260 Z" fill="%s"/>' % (GOLD, STROKE, INK)


def briefcase(colour=BROWN):
    return '<rect x="340" y="400" width="120" height="90" rx="12" fill="%s" %s/><path d="M372 400 L372 380 L428 380 L428 400" fill="none" %s/>' % (colour, STROKE, STROKE)


def chart():
    return ('<rect x="24" y="380" width="120" height="100" rx="10" fill="%s" %s/>'
            '<path d="M44 460 L74 430 L98 446 L128 400" fill="none" stroke="%s" stroke-width="10" stroke-linecap="round"/>' % (WHITE, STROKE, GREEN))


def scales():
    return ('<path d="M420 380 L420 490 M370 400 L470 400" stroke="%s" stroke-width="10" stroke-linecap="round"/>'
            '<path d="M350 400 L370 440 L390 400 M450 400 L470 440 L490 400" fill="none" stroke="%s" stroke-width="8"/>' % (GOLD, GOLD))


def apple():
    return '<circle cx="430" cy="440" r="34" fill="%s" %s/><path d="M430 406 Q436 386 450 380" fill="none" stroke="%s" stroke-width="8"/>' % (RED, STROKE, GREEN)


def price_tag():
    return '<path d="M360 400 L440 400 L470 440 L440 480 L360 480 Z" fill="%s" %s/><circle cx="444" cy="440" r="8" fill="%s"/>' % (GOLD, STROKE, INK)


def wheelchair():
    return ('<circle cx="256" cy="470" r="70" fill="none" stroke="%s" stroke-width="16"/>'
            '<circle cx="256" cy="470" r="12" fill="%s"/><path d="M256 410 L256 530 M196 470 L316 470" stroke="%s" stroke-width="6"/>'
            '<path d="M420 300 L470 300 L470 440" fill="none" stroke="%s" stroke-width="14" stroke-linecap="round"/>'
            '<circle cx="420" cy="520" r="20" fill="none" stroke="%s" stroke-width="10"/>' % (BLUE, BLUE, BLUE, INK2, INK2))


def lapel(colour):
    return '<path d="M120 400 L220 400 L256 460 L292 400 L392 400 L392 480 L120 480 Z" fill="%s" %s/>' % (colour, STROKE) + collar()


# Each family: (back, front) for the male and the female pick; back lies behind the key, front over it.
def family_art(fid, female):
    if fid == "Standard":
        return ("", "") if not female else ("", bun(COPPER_LIGHT) + earrings())
    if fid == "Premium":
        return ("", bow_tie(GOLD) + crown()) if not female else (long_hair(GOLD), bow_tie(GOLD) + crown())
    if fid == "Teams":
        return ("", glasses() + headset()) if not female else (long_hair(), glasses() + headset())
    if fid == "Enterprise":
        return ("", bow_tie() + glasses() + top_hat()) if not female else (long_hair(), bow_tie() + glasses() + top_hat(NAVY))
    if fid == "Wheelchair user":
        return (wheelchair(), short_hair()) if not female else (wheelchair() + long_hair(BROWN), fringe(BROWN))
    if fid == "Ninja":
        return ("", ninja_mask(BLACK) + headband(RED)) if not female else ("", ninja_mask(PURPLE) + headband(PINK))
    if fid == "Warrior":
        return ("", helmet(GREY, RED)) if not female else (long_hair(GOLD), helmet(GOLD, PURPLE))
    if fid == "Caped hero":
        return (cape(RED), emblem("star", GOLD) + headband(BLUE, False)) if not female else (cape(PURPLE), emblem("star", GOLD) + fringe() + headband(PINK, False))
    if fid == "Lightning hero":
        return (cape(NAVY), emblem("bolt", GOLD) + headband(GOLD, False)) if not female else (cape(GOLD) + long_hair(RED), emblem("bolt", RED))
    if fid == "Armoured tech hero":
        return ("", visor(TEAL) + emblem("core", TEAL)) if not female else (long_hair(BLACK), visor(PINK) + emblem("core", PINK))
    if fid == "Muslim attire":
        return ("", kufi() + collar()) if not female else ("", hijab(TEAL))
    if fid == "Indian attire":
        return ("", turban(ORANGE)) if not female else (long_hair(BLACK), sari(PINK))
    if fid == "West African attire":
        return ("", kofia(GREEN, GOLD)) if not female else ("", headwrap(ORANGE, GREEN))
    if fid == "Kimono":
        return ("", short_hair(BLACK) + kimono_collar(NAVY, GREY)) if not female else ("", hair_pin() + kimono_collar(PINK, RED))
    if fid == "Charro":
        return ("", sombrero() + bow_tie(RED)) if not female else (long_hair(BLACK), flower() + bow_tie(RED))
    if fid == "Roman":
        return ("", laurel() + toga()) if not female else (long_hair(BROWN), laurel(GOLD) + toga(WHITE, RED))
    if fid == "Egyptian":
        return ("", nemes()) if not female else ("", egyptian_crown())
    if fid == "Renaissance artisan":
        return ("", beret(PURPLE) + apron()) if not female else (long_hair(RED), beret(GREEN) + apron(NAVY))
    if fid == "Executive":
        return ("", short_hair(GREY) + lapel(NAVY) + tie(RED)) if not female else (long_hair(HAIR), lapel(NAVY) + earrings())
    if fid == "Analyst":
        return ("", glasses() + chart() + tie(BLUE)) if not female else (long_hair(BROWN), glasses() + chart())
    if fid == "Black suit glasses":
        return ("", lapel(BLACK) + tie(BLACK) + glasses(frame=BLACK) + short_hair(BLACK))
    if fid == "Black suit sunglasses":
        return ("", lapel(BLACK) + tie(BLACK) + sunglasses() + short_hair(BLACK))
    if fid == "Doctor":
        return ("", coat() + stethoscope() + head_mirror()) if not female else (long_hair(BROWN), coat() + stethoscope())
    if fid == "Lawyer":
        return ("", wig() + lapel(BLACK) + scales()) if not female else ("", wig("#F3EFE6") + lapel(BLACK) + scales() + earrings())
    if fid == "Teacher":
        return ("", glasses() + apple() + short_hair(GREY)) if not female else ("", bun(GREY) + glasses() + apple())
    if fid == "Call centre representative":
        return ("", headset(INK) + short_hair()) if not female else (long_hair(), headset(INK))
    if fid == "Salesperson":
        return ("", short_hair() + tie(GREEN) + price_tag()) if not female else (long_hair(GOLD), price_tag() + earrings())
    if fid == "Student":
        return ("", mortarboard() + book()) if not female else (long_hair(HAIR), mortarboard() + book(BLUE))
    raise KeyError(fid)


PICKS = [
    ("Standard", "AppIcon", "AppIconCompanion"),
    ("Premium", "AppIconPremium", "AppIconPremiumFemale"),
    ("Teams", "AppIconTeam", "AppIconTeamFemale"),
    ("Enterprise", "AppIconEnterprise", "AppIconEnterpriseFemale"),
    ("Wheelchair user", "AppIconWheelchair", "AppIconWheelchairFemale"),
    ("Ninja", "AppIconNinja", "AppIconNinjaFemale"),
    ("Warrior", "AppIconWarrior", "AppIconWarriorFemale"),
    ("Caped hero", "AppIconCapeHero", "AppIconCapeHeroFemale"),
    ("Lightning hero", "AppIconLightningHero", "AppIconLightningHeroFemale"),
    ("Armoured tech hero", "AppIconTechHero", "AppIconTechHeroFemale"),
    ("Muslim attire", "AppIconMuslimMale", "AppIconHijab"),
    ("Indian attire", "AppIconIndianMale", "AppIconSari"),
    ("West African attire", "AppIconAfricanMale", "AppIconHeadwrap"),
    ("Kimono", "AppIconKimonoMale", "AppIconKimono"),
    ("Charro", "AppIconCharro", "AppIconCharroFemale"),
    ("Roman", "AppIconRoman", "AppIconRomanFemale"),
    ("Egyptian", "AppIconEgyptian", "AppIconEgyptianFemale"),
    ("Renaissance artisan", "AppIconRenaissance", "AppIconRenaissanceFemale"),
    ("Executive", "AppIconExecutiveMale", "AppIconExecutive"),
    ("Analyst", "AppIconAnalyst", "AppIconAnalystFemale"),
    ("Black suit glasses", "AppIconBlackSuit", None),
    ("Black suit sunglasses", "AppIconBlackSuitSunglasses", None),
    ("Doctor", "AppIconDoctor", "AppIconDoctorFemale"),
    ("Lawyer", "AppIconLawyer", "AppIconLawyerFemale"),
    ("Teacher", "AppIconTeacher", "AppIconTeacherFemale"),
    ("Call centre representative", "AppIconCallCenter", "AppIconCallCenterFemale"),
    ("Salesperson", "AppIconSalesperson", "AppIconSalespersonFemale"),
    ("Student", "AppIconStudent", "AppIconStudentFemale"),
]


def character_body(fid, female):
    back, front = family_art(fid, female)
    return back + key_cap() + face("ready") + front


def character_svg(body):
    # The 1024 canvas: twice the key canvas, 10 units lower.
    return svg(1024, '<g transform="translate(0 10) scale(2)">%s</g>' % body)


def icon_svg(body, tile):
    # The tile fills a rounded square; the character sits centred on it, a little smaller.
    return svg(1024, '<rect x="0" y="0" width="1024" height="1024" rx="228" fill="%s"/>'
                     '<g transform="translate(172 150) scale(1.33)">%s</g>' % (tile, body))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "resources"
    for mood in ("ready", "working", "done", "paused"):
        write(os.path.join(root, "Moxel", mood + ".svg"), mood_svg(mood))
    write(os.path.join(root, "Moxel", "bow-tie.svg"), character_svg(bow_tie()))
    write(os.path.join(root, "Moxel", "glasses.svg"), character_svg(glasses()))
    for fid, male, female in PICKS:
        for ident, is_female in ((male, False), (female, True)):
            if ident is None:
                continue
            body = character_body(fid, is_female)
            write(os.path.join(root, "Moxel", "Characters", ident + ".svg"), character_svg(body))
            write(os.path.join(root, "AppIcons", ident + ".svg"), icon_svg(body, CHARCOAL))
            write(os.path.join(root, "AppIcons", ident + "White.svg"), icon_svg(body, WHITE))


if __name__ == "__main__":
    main()
