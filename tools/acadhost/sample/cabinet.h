#pragma once
// The sample drawing of the host: a small kitchen base cabinet, 600 wide, 560 deep, 720 high, of
// 16 mm panels (two sides, top, bottom, two shelves), a 4 mm back panel and a door with one
// rounded corner. Front edges carry band colours, three panels the data of an earlier import,
// the shelves a group.
#include <memory>

namespace acad {
class Application;
class Document;
} // namespace acad

namespace acadhost::sample {

// A new drawing of the application, named "cabinet", with the cabinet in model space.
std::shared_ptr<acad::Document> BuildCabinet(acad::Application &app);

} // namespace acadhost::sample
