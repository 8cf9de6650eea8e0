# The user interface: `npm run build:web` writes dist/, which the host embeds.
# With VANTREL_BUILD_WEB off, the dist/ already in the tree is embedded as it stands.
set(VANTREL_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Built web files to embed")

# The web build lists there the modules it bundled, which the package's copyright file names.
set(VANTREL_BUNDLED_MODULES ${CMAKE_BINARY_DIR}/bundled-modules.txt)
if(VANTREL_BUILD_WEB)
  find_program(NPM npm REQUIRED)
  file(GLOB_RECURSE VANTREL_WEB_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/*.ts ${CMAKE_SOURCE_DIR}/web/*.tsx ${CMAKE_SOURCE_DIR}/web/*.css
    ${CMAKE_SOURCE_DIR}/web/assets/* ${CMAKE_SOURCE_DIR}/public/*)
  list(FILTER VANTREL_WEB_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/web.stamp
    COMMAND ${CMAKE_COMMAND} -E env VANTREL_BUNDLED_MODULES=${VANTREL_BUNDLED_MODULES} ${NPM} run --silent build:web
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web.stamp
    BYPRODUCTS ${VANTREL_BUNDLED_MODULES}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${VANTREL_WEB_SOURCES} ${CMAKE_SOURCE_DIR}/index.html ${CMAKE_SOURCE_DIR}/vite.config.ts
            ${CMAKE_SOURCE_DIR}/tailwind.config.ts ${CMAKE_SOURCE_DIR}/postcss.config.js
            ${CMAKE_SOURCE_DIR}/config/app.json ${CMAKE_SOURCE_DIR}/package-lock.json
    COMMENT "Building the user interface into dist/"
    VERBATIM)
  add_custom_target(web ALL DEPENDS ${CMAKE_BINARY_DIR}/web.stamp)
else()
  add_custom_target(web)
endif()
