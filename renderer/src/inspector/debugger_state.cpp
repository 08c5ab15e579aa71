// The free camera's drag update.
#include "prism/inspector/debugger_state.h"

#include <cmath>

namespace Prism {
namespace {

// The offset sits in row 3 because points are row vectors multiplied from the left.
float4x4 translation(float x, float y, float z) {
    float4x4 t = float4x4::identity();
    t[3][0] = x;
    t[3][1] = y;
    t[3][2] = z;
    return t;
}

bool allFinite(const float4x4& m) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            if (!std::isfinite(m[r][c])) {
                return false;
            }
        }
    }
    return true;
}

// A matrix whose determinant is zero or not finite has no usable inverse.
bool invertible(const float4x4& m) {
    // A NaN determinant also compares unequal to zero, hence the second test.
    const float det = determinant(m);
    return det != 0.0f && std::isfinite(det);
}

// Rx(pitch) x R x Ry(yaw) on the upper-left 3x3 block of the inverse view; the fourth column and
// the translation row stay. Returns false (and changes nothing) when the result has no inverse.
bool turn(FreeCameraBlock& camera, float yaw, float pitch) {
    if (!invertible(camera.cameraInverseView)) {
        return false;
    }
    float rx[3][3] = {{1, 0, 0}, {0, std::cos(pitch), -std::sin(pitch)}, {0, std::sin(pitch), std::cos(pitch)}};
    float ry[3][3] = {{std::cos(yaw), 0, std::sin(yaw)}, {0, 1, 0}, {-std::sin(yaw), 0, std::cos(yaw)}};
    float r[3][3];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            r[i][j] = camera.cameraInverseView[i][j];
        }
    }
    float xr[3][3] = {};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            for (int k = 0; k < 3; k++) {
                xr[i][j] += rx[i][k] * r[k][j];
            }
        }
    }
    // Starting from a full copy keeps row 3, the camera's position in the inverse view, so the
    // camera turns on the spot.
    float4x4 turned = camera.cameraInverseView;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            float s = 0.0f;
            for (int k = 0; k < 3; k++) {
                s += xr[i][k] * ry[k][j];
            }
            turned[i][j] = s;
        }
    }
    if (!invertible(turned)) {
        return false;
    }
    // A tiny non-zero determinant passes the test above, yet its reciprocal can overflow, so the
    // inverse itself is checked too.
    const float4x4 view = inverse(turned);
    if (!allFinite(view)) {
        return false;
    }
    // Both matrices are stored only after all tests have passed, so they stay a matching pair.
    camera.cameraInverseView = turned;
    camera.cameraView = view;
    return true;
}

} // namespace

void updateFreeCamera(MousePosition& lastMousePosition, FreeCameraBlock& camera, const FreeCameraInput& input) {
    const bool dragging = camera.freeCameraEnabled && !input.guiWantsMouse && input.middleButtonDown &&
                          input.displayWidth > 0 && input.displayHeight > 0;
    if (dragging) {
        // Movement scales with the depth range: near 1 and far 1001 give a speed of 200, so a drag
        // over half the display width pans by 100 units.
        const float speed = (camera.cameraFar - camera.cameraNear) / 5.0f;
        const float dx =
            static_cast<float>(input.mouseX - lastMousePosition.x) / static_cast<float>(input.displayWidth);
        const float dy =
            static_cast<float>(input.mouseY - lastMousePosition.y) / static_cast<float>(input.displayHeight);
        if (input.leftControlDown) {
            // Multiplying on the right applies the offset after the view, so the move follows the
            // camera's own axes.
            camera.cameraView = camera.cameraView * translation(0.0f, 0.0f, speed * (dx + dy));
            camera.cameraInverseView = inverse(camera.cameraView);
        } else if (input.leftAltDown) {
            // The angles are in radians: a drag over half the width yaws by 2.5. A refused turn
            // leaves the camera as it was.
            turn(camera, 5.0f * dx, 5.0f * dy);
        } else {
            camera.cameraView = camera.cameraView * translation(speed * dx, -speed * dy, 0.0f);
            camera.cameraInverseView = inverse(camera.cameraView);
        }
    }
    // Stored on every call, dragging or not, so a new drag starts from the latest position instead
    // of jumping by the travel since the last one.
    lastMousePosition.x = input.mouseX;
    lastMousePosition.y = input.mouseY;
}

} // namespace Prism
