// The alert and block thresholds of each boat type; every choice is written to the level store at once.
import type { BoatTypeLevelConfig } from '@/model/types';
import { getBoatRowersQuantity, getBoatTypeLabel, isBoatType } from '@/model/boat-types';
import { useBoatLevelConfigStore } from '@/model/boat-level-config-store';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent } from '@/shell/ui/dialog';

const NEVER = 'null';

/** The rows of the table: the map's types in its order, only those with a seat count. */
function thresholdRows(configs: Partial<Record<string, BoatTypeLevelConfig>>) {
  return Object.entries(configs).flatMap(([type, config]) => {
    if (!isBoatType(type) || !config) return [];
    const seats = getBoatRowersQuantity(type);
    return seats === undefined ? [] : [{ type, config, seats }];
  });
}

function ThresholdSelect({
  label,
  neverText,
  seats,
  value,
  onChange,
}: {
  label: string;
  neverText: string;
  seats: number;
  value: number | null;
  onChange: (value: number | null) => void;
}) {
  return (
    <select
      aria-label={label}
      className="input mt-0 w-full"
      value={value === null || value === undefined ? NEVER : String(value)}
      onChange={(event) => onChange(event.target.value === NEVER ? null : Number(event.target.value))}
    >
      <option value={NEVER}>{neverText}</option>
      {Array.from({ length: seats }, (_, index) => index + 1).map((count) => (
        <option key={count} value={String(count)}>
          {`à partir d'au moins ${count} rameur(s)`}
        </option>
      ))}
    </select>
  );
}

export function BoatTypeLevelDialog({
  isOpen,
  onOpenChange,
}: {
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
}) {
  const { getBoatTypeLevelConfigs, updateBoatTypeLevelConfigs, resetBoatTypeLevelConfigs } = useBoatLevelConfigStore();
  const rows = thresholdRows(getBoatTypeLevelConfigs());

  return (
    <Dialog open={isOpen} onOpenChange={onOpenChange}>
      {isOpen && (
        <DialogContent title="Configuration des niveaux des bateaux">
          <div className="flex flex-col gap-4">
            <div className="text-sm">
              <p>
                <strong>Alerte à partir de</strong> : afficher une alerte lorsque x rameurs ou plus n'ont pas les
                critères requis pour le bateau selectionné
              </p>
              <p>
                <strong>Bloquage à partir de</strong> : bloquer l'utilisation du bateau si x rameurs ou plus n'ont pas
                les critères requis pour le bateau selectionné
              </p>
            </div>
            <table className="w-full">
              <thead>
                <tr>
                  <th className="text-left">Type de bateau</th>
                  <th className="text-left">Alerte</th>
                  <th className="text-left">Bloquage</th>
                </tr>
              </thead>
              <tbody>
                {rows.map(({ type, config, seats }) => {
                  const label = getBoatTypeLabel(type);
                  return (
                    <tr key={type}>
                      <td>{label}</td>
                      <td className="p-1">
                        <ThresholdSelect
                          label={`Alerte ${label}`}
                          neverText="ne pas alerter"
                          seats={seats}
                          value={config.alertFrom}
                          onChange={(alertFrom) => updateBoatTypeLevelConfigs(type, { ...config, alertFrom })}
                        />
                      </td>
                      <td className="p-1">
                        <ThresholdSelect
                          label={`Bloquage ${label}`}
                          neverText="ne pas bloquer"
                          seats={seats}
                          value={config.blockFrom}
                          onChange={(blockFrom) => updateBoatTypeLevelConfigs(type, { ...config, blockFrom })}
                        />
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
            <div className="flex justify-end">
              <Button type="button" variant="outlined" onClick={() => resetBoatTypeLevelConfigs()}>
                Réinitialiser la configuration des types de bateaux
              </Button>
            </div>
          </div>
        </DialogContent>
      )}
    </Dialog>
  );
}
