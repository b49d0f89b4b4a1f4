/* The plug-in module: all of its code comes from the indesign library; the
   version script leaves GetPlugIn as its only export. */
