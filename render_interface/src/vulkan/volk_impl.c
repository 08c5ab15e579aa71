// The Vulkan function loader, compiled once into the back end.
#include <volk.c>
