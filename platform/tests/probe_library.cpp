// A library that the platform tests load by path and then look up by name among the loaded ones.
extern "C" int quorix_platform_probe_value() {
    return 42;
}
