# Extension packages and the script runtime: real JavaScriptCore, and HTTPS stand-ins on
# loopback (TLS on OpenSSL with a certificate authority the tests make) for the guarded fetch.
find_package(OpenSSL 3 REQUIRED COMPONENTS SSL)
moxel_test_area(extensions LIBS OpenSSL::SSL)
