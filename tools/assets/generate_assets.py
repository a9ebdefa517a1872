#!/usr/bin/env python3
"""Writes the small generated assets the presentation layer ships with: sounds (WAV), pictures
(PNG), the sample templates and the sample level. Deterministic: running it again gives the same
bytes. Run from anywhere: python3 tools/assets/generate_assets.py"""
import json
import math
import os
import random
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")


def write(path, data, mode="wb"):
    full = os.path.join(CONTENT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, mode) as f:
        f.write(data)


# --- sounds -------------------------------------------------------------------------------------

def wav(samples, rate=22050):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    return header + fmt + b"data" + struct.pack("<I", len(data)) + data


def sounds():
    rate = 22050
    rng = random.Random(7)
    # A short click for buttons.
    click = [math.sin(2 * math.pi * 1800 * i / rate) * math.exp(-i / (rate * 0.004)) * 0.6 for i in range(int(rate * 0.03))]
    write("sounds/ui/click.wav", wav(click, rate))
    # A swish for melee swings: filtered noise with a rising then falling envelope.
    swing, last = [], 0.0
    n = int(rate * 0.25)
    for i in range(n):
        last = last * 0.82 + rng.uniform(-1, 1) * 0.18
        swing.append(last * math.sin(math.pi * i / n) * 0.9)
    write("sounds/sfx/swing.wav", wav(swing, rate))
    # Gunshots: a noise crack with a low thump, decaying at the weapon's own pace.
    shot_rng = random.Random(11)
    for name, length, decay, thump in (("pistol_shot", 0.25, 0.03, 140), ("rifle_shot", 0.35, 0.05, 110),
                                       ("shotgun_shot", 0.5, 0.08, 80)):
        shot = []
        for i in range(int(rate * length)):
            env = math.exp(-i / (rate * decay))
            shot.append((shot_rng.uniform(-1, 1) * 0.7 + math.sin(2 * math.pi * thump * i / rate) * 0.5) * env)
        write("sounds/sfx/%s.wav" % name, wav(shot, rate))
    # Reloading: a metal click at the start, a double click at the end.
    def clicks(times):
        out = [0.0] * int(rate * (max(times) + 0.05))
        for t in times:
            start = int(rate * t)
            for i in range(int(rate * 0.02)):
                out[start + i] += math.sin(2 * math.pi * 2600 * i / rate) * math.exp(-i / (rate * 0.003)) * 0.7
        return out
    write("sounds/sfx/reload.wav", wav(clicks([0.0]), rate))
    write("sounds/sfx/reload_done.wav", wav(clicks([0.0, 0.08]), rate))
    # One second of wind that loops without a seam (the ends fade into each other).
    wind_rate = 11025
    n = wind_rate
    raw, last = [], 0.0
    for i in range(n):
        last = last * 0.97 + rng.uniform(-1, 1) * 0.03
        raw.append(last)
    peak = max(abs(s) for s in raw) or 1
    fade = n // 10
    wind = []
    for i in range(n):
        s = raw[i] / peak * 0.5
        if i < fade:
            s = s * (i / fade) + raw[n - fade + i] / peak * 0.5 * (1 - i / fade)
        wind.append(s)
    write("sounds/ambient/wind.wav", wav(wind[: n - fade], wind_rate))


# --- pictures -----------------------------------------------------------------------------------

def png(width, height, pixels):
    """pixels: rows top first, each a list of (r, g, b, a) bytes."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def strip(stops, width=32):
    """A one-row colour strip through (position, (r, g, b)) stops."""
    row = []
    for x in range(width):
        t = (x + 0.5) / width
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                k = (t - p0) / (p1 - p0) if p1 > p0 else 0
                row.append(tuple(int(round(a + (b - a) * k)) for a, b in zip(c0, c1)) + (255,))
                break
    return png(width, 1, [row])


def pictures():
    # Colour strips over one day (0 = start of the day at midnight, 0.5 = noon).
    night, dawn, day, dusk = (20, 28, 52), (222, 150, 110), (128, 170, 220), (230, 120, 80)
    write("pictures/environment/sky_colors.png", strip([(0, night), (0.22, night), (0.3, dawn), (0.38, day), (0.62, day), (0.7, dusk), (0.78, night), (1, night)]))
    write("pictures/environment/light_colors.png", strip([(0, (40, 50, 80)), (0.25, (40, 50, 80)), (0.32, (255, 190, 140)), (0.4, (255, 246, 228)), (0.6, (255, 246, 228)), (0.68, (255, 170, 110)), (0.75, (40, 50, 80)), (1, (40, 50, 80))]))
    write("pictures/environment/ambient_colors.png", strip([(0, (30, 34, 50)), (0.25, (30, 34, 50)), (0.35, (100, 96, 100)), (0.5, (110, 118, 130)), (0.65, (100, 90, 90)), (0.75, (30, 34, 50)), (1, (30, 34, 50))]))

    def image(size, shader):
        return png(size, size, [[shader(x, y, size) for x in range(size)] for y in range(size)])

    def crosshair(x, y, n):
        c, d = n // 2, abs(x - n // 2) + abs(y - n // 2)
        on = (abs(x - c) <= 0 and 3 < abs(y - c) < 12) or (abs(y - c) <= 0 and 3 < abs(x - c) < 12)
        return (255, 255, 255, 230) if on else (0, 0, 0, 0)
    write("pictures/ui/crosshair.png", image(32, crosshair))

    def hit(x, y, n):
        c = n / 2 - 0.5
        on = abs(abs(x - c) - abs(y - c)) < 1.0 and 4 < abs(x - c) < 11
        return (255, 60, 40, 255) if on else (0, 0, 0, 0)
    write("pictures/ui/hit.png", image(32, hit))

    def panel(x, y, n):
        edge = min(x, y, n - 1 - x, n - 1 - y)
        return (255, 255, 255, 255 if edge > 0 else 160)
    write("pictures/ui/panel.png", image(16, panel))

    def disc(x, y, n):
        c = n / 2 - 0.5
        r = math.hypot(x - c, y - c) / (n / 2)
        a = max(0.0, min(1.0, (1 - r) * n / 2))
        return (255, 255, 255, int(a * 255))
    write("pictures/ui/disc.png", image(64, disc))

    def icon(color):
        def shade(x, y, n):
            c = n / 2 - 0.5
            r = math.hypot(x - c, y - c) / (n / 2)
            if r > 0.95:
                return (0, 0, 0, 0)
            k = 1.0 - 0.35 * r
            return tuple(int(v * k) for v in color) + (255,)
        return shade
    write("pictures/icons/health.png", image(48, icon((220, 60, 60))))
    write("pictures/icons/food.png", image(48, icon((230, 170, 60))))
    write("pictures/icons/water.png", image(48, icon((70, 140, 230))))

    # Bars of the character HUD: lighter at the top edge, darker at the bottom.
    def bar(color, width=64, height=16):
        def shade(y):
            k = 1.15 - 0.4 * y / (height - 1)
            return tuple(min(255, int(v * k)) for v in color) + (255,)
        return png(width, height, [[shade(y)] * width for y in range(height)])
    write("pictures/ui/bar_health.png", bar((200, 55, 50)))
    write("pictures/ui/bar_food.png", bar((215, 150, 55)))
    write("pictures/ui/bar_water.png", bar((60, 135, 210)))


# --- the sample level ---------------------------------------------------------------------------

def hills(u, v, seed=0):
    """GeneratedTerrain::Hills, kept identical so objects stand on the rendered ground."""
    tau = 2 * math.pi
    p = seed * 0.731
    h = (0.45 + 0.22 * math.sin(tau * (1.3 * u + p)) * math.cos(tau * (0.9 * v + 0.3 + 0.5 * p)) +
         0.12 * math.sin(tau * (3.1 * u + 2.3 * v + 1.7 * p)) + 0.05 * math.sin(tau * (7.7 * u - 6.1 * v + 2.3 * p)))
    return min(max(h, 0.0), 1.0)


SIZE = (256.0, 30.0, 256.0)
CLEARING = (128.0, 70.0, 34.0)  # x, z and radius in metres


def ground(x, z):
    return round(hills(x / SIZE[0], z / SIZE[2]) * SIZE[1], 3)


def limb(name, position, mesh, scale, color, offset=(0, 0, 0)):
    """A limb object at its joint with the visible mesh hanging below it."""
    return {"name": name, "transform": {"position": list(position)},
            "children": [{"name": name + "Mesh", "transform": {"position": list(offset), "scale": list(scale)},
                          "components": [{"type": "MeshRenderer", "Mesh": {"mesh": mesh}, "Material": {"Color": color}}]}]}


def figure(name, state, color):
    skin, cloth = "#d9b38cff", color
    states = [
        {"Name": "Idle", "Length": 2.0, "Pose": "Idle"},
        {"Name": "Walk", "Length": 1.0, "Pose": "Walk", "SpeedParameter": "Speed",
         "Events": [{"Time": 0.0, "Handler": "OnFootstep"}, {"Time": 0.5, "Handler": "OnFootstep"}]},
        {"Name": "Attack", "Length": 0.8, "Loop": True, "Pose": "Attack", "Events": [{"Time": 0.45, "Handler": "OnSwing"}]},
    ]
    return {
        "name": name,
        "components": [{
            "type": "AnimationController",
            "Parameters": [{"Name": "Speed", "Kind": "Float", "Default": 1}, {"Name": "Moving", "Kind": "Bool", "Default": 1 if state == "Walk" else 0},
                           {"Name": "Attack", "Kind": "Trigger"}],
            "States": states,
            "DefaultState": state,
            "Transitions": [
                {"From": "Idle", "To": "Walk", "Conditions": [{"Parameter": "Moving", "Mode": "If"}], "Duration": 0.2},
                {"From": "Walk", "To": "Idle", "Conditions": [{"Parameter": "Moving", "Mode": "IfNot"}], "Duration": 0.2},
                {"From": "Any", "To": "Attack", "Conditions": [{"Parameter": "Attack", "Mode": "If"}]},
            ],
        }],
        "children": [
            limb("Torso", (0, 1.0, 0), "box", (0.5, 0.7, 0.28), cloth, (0, 0.35, 0)),
            limb("Head", (0, 1.75, 0), "sphere", (0.32, 0.32, 0.32), skin, (0, 0.12, 0)),
            limb("LeftArm", (-0.33, 1.62, 0), "capsule", (0.14, 0.32, 0.14), cloth, (0, -0.3, 0)),
            limb("RightArm", (0.33, 1.62, 0), "capsule", (0.14, 0.32, 0.14), cloth, (0, -0.3, 0)),
            limb("LeftLeg", (-0.13, 0.98, 0), "capsule", (0.18, 0.48, 0.18), "#3a3f4aff", (0, -0.48, 0)),
            limb("RightLeg", (0.13, 0.98, 0), "capsule", (0.18, 0.48, 0.18), "#3a3f4aff", (0, -0.48, 0)),
        ],
    }


def rect(name, anchor_min, anchor_max, pivot, position, size, components=(), children=()):
    return {"name": name,
            "components": [{"type": "RectTransform", "AnchorMin": list(anchor_min), "AnchorMax": list(anchor_max),
                            "Pivot": list(pivot), "AnchoredPosition": list(position), "SizeDelta": list(size)}] + list(components),
            "children": list(children)}


def hud():
    top_left = ((0, 1), (0, 1), (0, 1))

    def bar(name, y, icon, color, value):
        return rect(name, *top_left, (16, y), (260, 28), [], [
            rect("Icon", (0, 0.5), (0, 0.5), (0, 0.5), (0, 0), (28, 28), [{"type": "Image", "Picture": {"picture": icon}}]),
            rect("Bar", (0, 0.5), (0, 0.5), (0, 0.5), (36, 0), (220, 18),
                 [{"type": "ProgressBar", "Value": value, "FillColor": color, "Color": "#00000099"}]),
        ])

    return {"name": "HUD", "components": [{"type": "Canvas", "ScaleMode": 1, "ReferenceResolution": [1280, 720]},
                                          {"type": "FrameRateOverlay"}], "children": [
        # First, so every other control is above it.
        rect("Look", (0.5, 0.25), (1, 1), (0.5, 0.5), (0, 0), (0, 0), [{"type": "TouchLookArea"}]),
        bar("Health", -16, "icons/health", "#d94040ff", 0.8),
        bar("Food", -50, "icons/food", "#e6aa3cff", 0.55),
        bar("Water", -84, "icons/water", "#468ce6ff", 0.7),
        rect("Ammo", (1, 1), (1, 1), (1, 1), (-16, -16), (300, 40),
             [{"type": "Text", "Text": "<color=yellow>30</color> / 90", "FontSize": 26, "Alignment": 2, "Color": "#ffffffff"}]),
        rect("Info", (0.5, 0), (0.5, 0), (0.5, 0), (0, 150), (500, 30),
             [{"type": "Text", "Text": "<color=#9fd0ffff>render sample</color>: terrain, trees, lighting", "FontSize": 16,
               "Alignment": 4, "Color": "#ffffffcc"}]),
        rect("Crosshair", (0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 0), (32, 32),
             [{"type": "Image", "Picture": {"picture": "ui/crosshair"}, "RaycastTarget": False}]),
        rect("Menu", (1, 1), (1, 1), (1, 1), (-16, -64), (140, 36), [
            {"type": "Image", "Picture": {"picture": "ui/panel"}, "Color": "#26303acc"},
            {"type": "Button", "OnClick": [{"Object": "Sky", "Component": "SoundSource", "Method": "Play"}]}], [
            rect("Label", (0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0),
                 [{"type": "Text", "Text": "Menu", "FontSize": 18, "Alignment": 4, "Color": "#ffffffff", "RaycastTarget": False}]),
        ]),
        rect("Joystick", (0, 0), (0, 0), (0.5, 0.5), (110, 110), (150, 150), [{"type": "TouchJoystick", "Radius": 60}]),
        rect("Fire", (1, 0), (1, 0), (0.5, 0.5), (-90, 90), (100, 100),
             [{"type": "TouchButton", "ButtonName": "Touch Fire1", "Label": "Fire"}]),
        rect("Jump", (1, 0), (1, 0), (0.5, 0.5), (-200, 70), (70, 70),
             [{"type": "TouchButton", "ButtonName": "Jump", "Label": "Jump"}]),
    ]}


def level():
    rng = random.Random(20240601)
    capsules = []
    # A crowd in the clearing ahead of the camera, the rest scattered through the forest.
    for i in range(100):
        if i < 40:
            a, r = rng.uniform(0, 2 * math.pi), 26 * math.sqrt(rng.uniform(0.15, 1))
            x, z = CLEARING[0] + r * math.cos(a), CLEARING[1] + 8 + r * 0.6 * math.sin(a)
        else:
            x, z = rng.uniform(20, 236), rng.uniform(60, 236)
        color = "#%02x%02x%02xff" % (rng.randint(150, 240), rng.randint(60, 120), rng.randint(40, 90))
        capsules.append({"name": "Capsule%d" % i, "transform": {"position": [round(x, 2), round(ground(x, z) + 1.0, 3), round(z, 2)]},
                         "components": [{"type": "MeshRenderer", "Mesh": {"mesh": "capsule"}, "Material": {"Color": color}}]})
    walker = figure("Walker", "Walk", "#3d6fa8ff")
    walker["transform"] = {"position": [122, ground(122, 56), 56], "rotation": [0, 250, 0], "scale": [2, 2, 2]}
    fighter = figure("Fighter", "Attack", "#a83d3dff")
    fighter["transform"] = {"position": [134, ground(134, 57), 57], "rotation": [0, 200, 0], "scale": [2, 2, 2]}
    return {
        "settings": {
            "lighting": {"ambient": "#5a6170ff", "skyTint": "#7ea7dcff"},
            "fog": {"enabled": True, "color": "#b4c3d2ff", "density": 0.0035},
        },
        "objects": [
            {"name": "Sun", "transform": {"rotation": [48, -35, 0]},
             "components": [{"type": "Light", "Color": "#fff2dcff", "Intensity": 1.0}]},
            {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [128, 36, 20], "rotation": [15, 0, 0]},
             "components": [{"type": "Camera", "FieldOfView": 60, "Near": 0.3, "Far": 600}, {"type": "SoundListener"}]},
            {"name": "Terrain", "components": [{"type": "TerrainRenderer", "Size": list(SIZE), "Resolution": 129,
                                                 "TreeCount": 5000, "TreeSeed": 11, "TreeHeight": 6.5,
                                                 "TreeRadius": 1.4, "ClearingCenter": [CLEARING[0], 0, CLEARING[1]],
                                                 "ClearingRadius": CLEARING[2]}]},
            {"name": "Sky", "components": [{"type": "SoundSource", "Clip": {"sound": "ambient/wind"}, "Loop": True,
                                             "Volume": 0.4, "PlayOnCreate": True}]},
            {"name": "Capsules", "children": capsules},
            walker,
            fighter,
            hud(),
        ],
    }


def templates():
    walker = figure("Walker", "Idle", "#3d6fa8ff")
    write("templates/sample/walker.json", (json.dumps(walker, indent=1) + "\n").encode())


def main():
    sounds()
    pictures()
    templates()
    write("levels/render_sample.json", (json.dumps(level(), indent=1) + "\n").encode())


if __name__ == "__main__":
    main()
