if(SU_SANITIZE)
  # Applied to every target of the build, so the module, the host and the tests agree.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
