/// <reference types="vite/client" />
declare const __APP_VERSION__: string;

declare module 'virtual:english-names' {
  import type { LocaleDefinition } from '@faker-js/faker';
  /** The fake-data generator's English person names and street names, and nothing else of its locale. */
  const names: LocaleDefinition;
  export default names;
}
