#pragma once

// How a sidebar application's window is walked for its places.
enum class SidebarScanStyle {
    outline,  // rows of the first outline in the window
    landmark, // sections headed by headings inside the first complementary landmark
    tabs,     // radio buttons of the first tab group
};
