# What `cmake --install` puts on the desktop: the programs, the ZIP module
# beside them, the desktop entry, the icon in the hicolor theme at the usual
# sizes (drawn at build time by kiri-draw-icon), and the LZH MIME type.
set(KIRI_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/src/res/desktop)
set(KIRI_ICON_SIZES 16 22 24 32 48 64 128 256)

if(TARGET kiri)
  install(TARGETS kiri RUNTIME DESTINATION bin)
  install(FILES ${KIRI_DESKTOP_DIR}/kiri.desktop DESTINATION share/applications)
  install(FILES ${KIRI_DESKTOP_DIR}/kiri-lzh.xml DESTINATION share/mime/packages)

  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(kiri-draw-icon ${KIRI_DESKTOP_DIR}/DrawIcon.cpp)
  target_link_libraries(kiri-draw-icon PRIVATE Qt6::Gui)
  set(icons "")
  foreach(size ${KIRI_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/kiri.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:kiri-draw-icon> ${size} ${icon}
      DEPENDS kiri-draw-icon VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(kiri_icons ALL DEPENDS ${icons})

  # Straight onto a live system (no DESTDIR staging): the desktop's caches
  # learn of the new type, entry and icon, where their tools are installed.
  install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "")
      find_program(KIRI_UPDATE_MIME update-mime-database)
      find_program(KIRI_UPDATE_DESKTOP update-desktop-database)
      if(KIRI_UPDATE_MIME)
        execute_process(COMMAND ${KIRI_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime")
      endif()
      if(KIRI_UPDATE_DESKTOP)
        execute_process(COMMAND ${KIRI_UPDATE_DESKTOP} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
      endif()
    endif()
  ]])
endif()
foreach(tool kiri-lha kiri-unzip)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
  endif()
endforeach()
