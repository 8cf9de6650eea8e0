// What covers the start dialog while a check waits for the user: the reason, and the way on or back.
// Also the error line shown under the form for any other refusal.
import { useEffect, useRef, type ReactNode } from 'react';
import { CircleAlert } from 'lucide-react';
import { Button } from '@/shell/ui/button';
import { matchEnum } from '@/model/match-enum';
import { replaceLast } from '@/model/text';
import type { Rower } from '@/model/types';
import type { ConfirmableStartCode } from './start-session-use-case';

interface StartSessionAlertOverlayProps {
  TextContent: ReactNode;
  onStartSessionClick: (() => void) | null;
  onFixSessionClick: () => void;
}

/**
 * Takes the focus while it is shown (the form under it is inert, so the crew it describes cannot
 * change), and hands it back to where it was when it goes.
 */
function useFocusWhileShown() {
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const before = document.activeElement;
    first.current?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);
  return first;
}

export function StartSessionAlertOverlay({
  TextContent,
  onStartSessionClick,
  onFixSessionClick,
}: StartSessionAlertOverlayProps) {
  const first = useFocusWhileShown();
  return (
    <div
      role="alertdialog"
      aria-label="Vérification de la sortie"
      className="absolute inset-0 z-20 bg-white/80 backdrop-blur-sm"
    >
      {/* Covers the whole panel, scrolled or not; what it says stays in the part in view (the panel's
          height less its two 1px borders). */}
      <div className="sticky top-0 flex h-full max-h-[calc(var(--dialog-max-height)-2px)] flex-col items-center justify-center gap-6">
        <CircleAlert aria-hidden="true" className="h-12 w-12 text-error-600" />
        <div className="max-w-sm text-center">{TextContent}</div>
        <div className="flex flex-row gap-4">
          <Button ref={first} type="button" className="w-[15rem]" onClick={onFixSessionClick}>
            Corriger les informations
          </Button>
          {onStartSessionClick && (
            <Button type="button" variant="outlined" color="danger" className="w-[15rem]" onClick={onStartSessionClick}>
              Commencer la sortie
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}

export function ErrorBanner({ message }: { message: string }) {
  return (
    <div
      role="alert"
      className="w-full rounded border border-error-600 bg-error-50 px-4 py-2 font-medium text-error-800"
    >
      {message}
    </div>
  );
}

const continueQuestion = 'Souhaitez-vous tout de même continuer ?';

/** "A", "A et B", "A, B et C". */
function joinRowerNames(names: readonly string[]): string {
  return names.length > 1 ? replaceLast(names.join(', '), ', ', ' et ') : (names[0] ?? '');
}

export function getAlertText(code: ConfirmableStartCode, details: Record<string, unknown> | undefined): ReactNode {
  const d = details ?? {};
  return matchEnum<ConfirmableStartCode, ReactNode>(code, {
    BAD_AMOUNT_OF_ROWERS: () => (
      <>
        <p>
          Vous avez renseigné <span className="font-medium">{String(d.nbOfRowers)} rameur(s)</span>.
        </p>
        <p>
          Le bateau "{String(d.boatName)}" nécessite{' '}
          <span className="font-medium">{String(d.boatRowersQuantity)} rameur(s)</span>.
        </p>
        <p>{continueQuestion}</p>
      </>
    ),
    ROWERS_ALREADY_ON_STARTED_SESSION: () => {
      const out = Array.isArray(d.alreadyOnSessionRowers) ? (d.alreadyOnSessionRowers as Rower[]) : [];
      if (out.length === 0) {
        return <p>Certains rameurs ont déjà commencé une autre sortie. {continueQuestion}</p>;
      }
      return (
        <>
          <p>
            {joinRowerNames(out.map((rower) => rower.name))}
            {out.length > 1 ? ' ont' : ' a'} déjà commencé une autre sortie.
          </p>
          <p>{continueQuestion}</p>
        </>
      );
    },
    INVALID_ROWERS_LEVEL: () => {
      const count = Number(d.nbOfInvalidRowers);
      return (
        <>
          <p>
            <b>{String(d.nbOfInvalidRowers)}</b>
            {count === 1
              ? " rameur n'a pas le niveau requis pour ce bateau."
              : " rameurs n'ont pas le niveau requis pour ce bateau."}
          </p>
          {d.whatToDo === 'alert' && <p>Souhaitez-vous tout de même continuer</p>}
        </>
      );
    },
  });
}
