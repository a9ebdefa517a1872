#pragma once
// quellan --check-content: every template, every level and the input map, each problem on its own
// line with its file and JSON path, then the count. The exit status is 0 only without problems.
namespace platform {
class World;
}

int CheckContent(platform::World& world);
