// One level scale of the start dialog: joined cells "Niv N" over a label, the boat's level highlighted.
import { ChevronUp } from 'lucide-react';
import { mergeClassNames } from '@/model/class-names';

export interface Level {
  label: string;
  order: number;
}

interface LevelScaleProps {
  levels: readonly Level[];
  selectedLevelOrder: number;
  wrapperClassnames?: string;
}

export function LevelScale({ levels, selectedLevelOrder, wrapperClassnames }: LevelScaleProps) {
  return (
    <div className={mergeClassNames('flex flex-row', wrapperClassnames)}>
      {levels.map((level) => {
        const selected = level.order === selectedLevelOrder;
        return (
          <div key={level.order} className="relative flex flex-1 flex-col items-center pb-4" data-selected={selected}>
            <div
              className={mergeClassNames(
                'flex w-full flex-col items-center border-y border-r px-1 py-1 first:border-l',
                selected ? 'bg-steel-blue-600 text-white' : 'bg-gray-100 text-gray-800',
              )}
            >
              <span className="text-xs">Niv {level.order}</span>
              <hr className={mergeClassNames('my-0.5 w-full', selected ? 'border-white/50' : 'border-gray-300')} />
              <span className="text-sm font-bold">{level.label || 'Aucun'}</span>
            </div>
            {selected && (
              <ChevronUp aria-hidden="true" className="absolute bottom-0 h-4 w-4 text-steel-blue-600" strokeWidth={3} />
            )}
          </div>
        );
      })}
    </div>
  );
}
