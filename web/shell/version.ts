// The user interface's version, fixed at build time from the application configuration.
// Shown on the product button; never asked of the host.
export const APP_VERSION: string = __APP_VERSION__;
