// Defines the interface ids of Direct3D 12 and DXGI in this one source: MinGW-w64's import
// libraries do not carry them.
#include <initguid.h>

#include <d3d12.h>
#include <dxgi1_5.h>
