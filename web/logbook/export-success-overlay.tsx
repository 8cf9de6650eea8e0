// The white veil over the export dialog once a file is written, with its two ways on.
// It holds the keyboard while it is shown, and its message, as an alert dialog's name, is said at once.
import { useId, type ComponentType } from 'react';
import { CircleCheck } from 'lucide-react';
import { Button } from '@/shell/ui/button';
import { useBlurBeneath } from '@/shell/beneath-layer';
import { FocusTrap } from '@/shell/ui/focus-trap';

interface ExportSuccessOverlayProps {
  TextContent: ComponentType;
  btn1: () => void;
  btn2: () => void;
}

export function ExportSuccessOverlay({ TextContent, btn1, btn2 }: ExportSuccessOverlayProps) {
  const messageId = useId();
  const [overlay] = useBlurBeneath();
  return (
    <FocusTrap>
      <div
        ref={overlay}
        role="alertdialog"
        aria-labelledby={messageId}
        className="absolute inset-0 z-10 flex flex-col items-center justify-center gap-4 bg-white/80 p-6"
      >
        <CircleCheck aria-hidden className="h-8 w-8 text-success-700" />
        <div id={messageId} className="text-center">
          <TextContent />
        </div>
        <div className="mt-auto flex w-full gap-2">
          <Button type="button" variant="outlined" className="flex-1" onClick={btn1}>
            Créer un nouveau export
          </Button>
          <Button type="button" className="flex-1" onClick={btn2}>
            Revenir à la liste des sorties
          </Button>
        </div>
      </div>
    </FocusTrap>
  );
}
