#pragma once
// The application's version text, from the build (the project version).
namespace quellan {
const char* ApplicationVersion();
}
