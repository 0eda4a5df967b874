/*
 * Holds fixed names, sizes and URLs of the application, all as compile-time constants. kStartUrl
 * is index.html under kAssetOrigin, whose scheme is kAssetScheme. The default inner size of 1500
 * by 800 is above the 800 by 600 minimum.
 */
#pragma once
// The compiled-in application description: nothing here is read at run time.

namespace talvo::app {

inline constexpr const char* kProductName = "TALVO";
inline constexpr const char* kVersion = "2.6.5";
// The usage text names this same identifier as the default data folder.
inline constexpr const char* kIdentifier = "com.TALVO.mobile";

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "TALVO";
inline constexpr int kInnerWidth = 1500;
inline constexpr int kInnerHeight = 800;
inline constexpr int kMinInnerWidth = 800;
inline constexpr int kMinInnerHeight = 600;

inline constexpr const char* kAssetScheme = "talvo";
inline constexpr const char* kAssetOrigin = "talvo://localhost";
inline constexpr const char* kStartUrl = "talvo://localhost/index.html";
inline constexpr const char* kLocalFileScheme = "talvo-file";

inline constexpr const char* kFatalMessage = "error while running application";

}  // namespace talvo::app
