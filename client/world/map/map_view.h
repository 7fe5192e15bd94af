// The view of a stage as the objects on it draw: map height, view origin and size, vertical
// offset and the map y of the view's lower edge.
#pragma once

struct MapView {
    int mapHeight = 0;
    int viewX = 0, viewY = 0;
    int viewWidth = 0, viewHeight = 0;
    int verticalOffset = 0;
    int viewBottom = 0;
};
