// The blue title band of the logbook page's two panels, with room on the right for the panel's own action.
import type { ReactNode } from 'react';

export function PanelHeader({ icon, title, children }: { icon: ReactNode; title: string; children?: ReactNode }) {
  return (
    <header className="flex h-12 shrink-0 items-center justify-between bg-gradient-to-r from-[#22426A] to-[#254C7F] px-4 text-white">
      <h2 className="flex items-center gap-2">
        {icon}
        {title}
      </h2>
      {children}
    </header>
  );
}
