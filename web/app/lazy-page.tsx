// A page whose code loads on its first use, so a start on another page parses none of it.
// Until it is loaded the usual waiting sign stands in its place (see lazyPart for the rest).
import type { ComponentType } from 'react';
import { lazyPart } from '@/shell/lazy-part';
import { Loader } from '@/shell/ui/loader';

export function lazyPage<Props extends object = Record<string, never>>(load: () => Promise<ComponentType<Props>>) {
  return lazyPart(load, { placeholder: <Loader className="center h-full" /> });
}
